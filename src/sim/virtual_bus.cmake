target_sources(orvital_sim PRIVATE virtual_bus.cpp virtual_bus.h)
