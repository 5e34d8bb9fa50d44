target_sources(orvital_params PRIVATE
    schedule_model.cpp schedule_model.h
    schedule_page.cpp schedule_page.h
    holiday_list.cpp holiday_list.h
    holiday_page.cpp holiday_page.h
)
