target_sources(orvital_params PRIVATE
    journal_model.cpp journal_model.h
    journal_page.cpp journal_page.h
)
