# The API client: settings, server addresses, the request pipeline and every server operation.
target_sources(HearthlarkBase PRIVATE
  Client/AudiobookshelfClient.h Client/AudiobookshelfClient.cpp
  Client/ServerAddress.h Client/ServerAddress.cpp
  Client/RememberedAnswers.h Client/RememberedAnswers.cpp
  Client/SessionOperations.cpp
  Client/ItemOperations.cpp
  Client/LibraryOperations.cpp
)
