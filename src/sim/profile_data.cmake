target_sources(orvital_sim PRIVATE profile_data.cpp profile_data.h)
