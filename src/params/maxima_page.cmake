target_sources(orvital_params PRIVATE maxima_page.cpp maxima_page.h)
