# Libraries and home rows.
target_sources(HearthlarkBase PRIVATE
  Model/Library.h Model/Library.cpp
)
