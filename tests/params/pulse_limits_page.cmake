orvital_add_test(tst_pulse_limits_page tst_pulse_limits_page.cpp
    LIBS orvital_params orvital_sim orvital_widgets orvital_link Qt6::Widgets)
