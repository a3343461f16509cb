target_sources(HearthlarkBase PRIVATE
  Model/Item.h Model/Item.cpp
)
