orvital_add_test(tst_connection_page tst_connection_page.cpp
    LIBS orvital_params orvital_link orvital_widgets Qt6::Widgets)
