orvital_add_test(tst_display tst_display.cpp LIBS orvital_protocol)
