target_sources(orvital_params PRIVATE service_page.cpp service_page.h)
