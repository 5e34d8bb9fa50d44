target_sources(orvital_sim PRIVATE service_data.cpp service_data.h)
