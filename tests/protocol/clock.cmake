orvital_add_test(tst_clock tst_clock.cpp LIBS orvital_protocol)
