target_sources(orvital_params PRIVATE
    journal_page.cpp journal_page.h
)
