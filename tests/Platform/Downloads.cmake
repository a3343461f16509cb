# The background download session against the fake server on 127.0.0.1.
hl_add_test(NAME tst_backgrounddownloadsession
  SOURCES Downloads/tst_backgrounddownloadsession.cpp
  LIBS Qt6::Network)
