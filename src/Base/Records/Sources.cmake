# Server records: strict decoding of the server's answers and their conversion into the model.
target_sources(HearthlarkBase PRIVATE
  Records/ServerRecords.h
  Records/Decoding.h Records/Decoding.cpp
  Records/StrictReader.h Records/StrictReader.cpp Records/RecordReaders.h
  Records/Conversion.h Records/Conversion.cpp
  Records/Listings.h Records/Listings.cpp
  Records/SplitAnswer.h Records/SplitAnswer.cpp
)
