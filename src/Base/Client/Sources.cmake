# The API client: settings, the request pipeline and every server operation.
target_sources(HearthlarkBase PRIVATE
  Client/AudiobookshelfClient.h Client/AudiobookshelfClient.cpp
  Client/SessionOperations.cpp
  Client/ItemOperations.cpp
  Client/LibraryOperations.cpp
)
