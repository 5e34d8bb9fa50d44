target_sources(orvital_params PRIVATE
    profile_page.cpp profile_page.h)
target_link_libraries(orvital_params PUBLIC Qt6::Charts)
