orvital_add_test(tst_maxima tst_maxima.cpp LIBS orvital_protocol)
