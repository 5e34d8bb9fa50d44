orvital_add_test(tst_profile_page tst_profile_page.cpp
    LIBS orvital_params orvital_sim orvital_widgets orvital_link Qt6::Widgets Qt6::Charts)
orvital_add_test(tst_profile_buffer tst_profile_buffer.cpp
    LIBS orvital_params orvital_sim orvital_link)
