target_sources(orvital_sim PRIVATE maxima_data.cpp maxima_data.h)
