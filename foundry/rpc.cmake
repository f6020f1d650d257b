# The local RPC wrappers.
list(APPEND FOUNDRY_SOURCES
  ARpcController.cpp
  ARpcClient.cpp
  ARpcServer.cpp
  RpcClientLink.cpp)
list(APPEND FOUNDRY_TESTS
  tests/ARpcClient_test.cpp
  tests/ARpcServer_test.cpp
  tests/RpcClientLink_test.cpp)
