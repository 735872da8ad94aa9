# Drives the probe test add-on through the shared test harness.
target_link_libraries(bench_${name} PRIVATE addon_test_support)
target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/addon)
target_addon_paths(bench_${name} ProbeModule)
