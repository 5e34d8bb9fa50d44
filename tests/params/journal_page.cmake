orvital_add_test(tst_journal_model tst_journal_model.cpp LIBS orvital_params)
orvital_add_test(tst_journal_page tst_journal_page.cpp
    LIBS orvital_params orvital_sim orvital_widgets orvital_link Qt6::Widgets)
