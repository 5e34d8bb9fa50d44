target_sources(orvital_params PRIVATE display_page.cpp display_page.h)
