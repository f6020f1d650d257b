# Unix-domain sockets and the local RPC transport.
lumora_room(rpc BELOW files)
list(APPEND PLATFORM_SOURCES
  rpc/rpc_client.cpp
  rpc/rpc_marshal.cpp
  rpc/rpc_runtime.cpp
  rpc/rpc_wire.cpp
  rpc/unix_socket.cpp)
