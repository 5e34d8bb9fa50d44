target_sources(orvital_sim PRIVATE journal_data.cpp journal_data.h)
