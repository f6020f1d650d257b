# Fault tests of the storage: lost writes on a simulated crash.
list(APPEND TIV_IDX_TESTS
  tests/fault_env.cpp
  tests/lost_writes_test.cpp)
