target_sources(HearthlarkBase PRIVATE
  Model/Item.h Model/Item.cpp
  Model/HtmlText.h Model/HtmlText.cpp
  Model/ModuleBundle.h Model/ModuleBundle.cpp
  Model/DurationFormatting.h Model/DurationFormatting.cpp
  Model/ItemHandle.h Model/ItemHandle.cpp
  Model/ItemListModel.h Model/ItemListModel.cpp
)

# The module's resource bundle with the unit texts of the duration formatters, as a Qt resource
# under ":/BrindlewickKit_BWBase.bundle".
qt_add_resources(HearthlarkBase "BrindlewickKit_BWBase"
  PREFIX "/"
  BASE "${CMAKE_CURRENT_SOURCE_DIR}/Model/resources"
  FILES
    "${CMAKE_CURRENT_SOURCE_DIR}/Model/resources/BrindlewickKit_BWBase.bundle/en.lproj/Localizable.json"
    "${CMAKE_CURRENT_SOURCE_DIR}/Model/resources/BrindlewickKit_BWBase.bundle/de.lproj/Localizable.json"
)
