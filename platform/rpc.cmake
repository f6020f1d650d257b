# Unix-domain sockets and the local RPC transport.
list(APPEND PLATFORM_SOURCES
  rpc/unix_socket.cpp
  rpc/rpc_marshal.cpp
  rpc/rpc_wire.cpp
  rpc/rpc_client.cpp
  rpc/rpc_runtime.cpp)
list(APPEND PLATFORM_TESTS
  tests/unix_socket_test.cpp
  tests/rpc_marshal_test.cpp
  tests/rpc_runtime_test.cpp)
