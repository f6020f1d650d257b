# The local servers' TCP, request heads and port records; HTML escaping.
lumora_room(net BELOW files)
list(APPEND PLATFORM_SOURCES
  net/head_gatherer.cpp
  net/html_escape.cpp
  net/http_request.cpp
  net/own_addresses.cpp
  net/port_record.cpp
  net/tcp.cpp)
