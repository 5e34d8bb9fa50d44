target_sources(orvital_params PRIVATE
    command_names.cpp command_names.h
    journal_model.cpp journal_model.h
    journal_page.cpp journal_page.h
)
