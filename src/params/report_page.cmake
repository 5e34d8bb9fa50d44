target_sources(orvital_params PRIVATE
    report_page.cpp report_page.h
    profile_export_page.cpp profile_export_page.h
)
