# The local servers' TCP, request heads and port records; HTML escaping; the
# mark of the process's own fetches.
lumora_room(net BELOW files kernel)
list(APPEND PLATFORM_SOURCES
  net/head_gatherer.cpp
  net/html_escape.cpp
  net/http_request.cpp
  net/own_addresses.cpp
  net/own_fetch.cpp
  net/port_record.cpp
  net/tcp.cpp)
