# Unix-domain sockets and the local RPC transport.
list(APPEND PLATFORM_SOURCES
  unix_socket.cpp
  rpc_marshal.cpp
  rpc_wire.cpp
  rpc_client.cpp
  rpc_runtime.cpp)
list(APPEND PLATFORM_TESTS
  tests/unix_socket_test.cpp
  tests/rpc_marshal_test.cpp
  tests/rpc_runtime_test.cpp)
