target_sources(HearthlarkBase PRIVATE
  Model/Item.h Model/Item.cpp
  Model/HtmlText.h Model/HtmlText.cpp
  Model/DurationFormatting.h Model/DurationFormatting.cpp
  Model/ItemHandle.h Model/ItemHandle.cpp
  Model/ItemListModel.h Model/ItemListModel.cpp
)
