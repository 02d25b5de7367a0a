# The headless core's tests compiled to wasm and run under node (CTest starts each through node,
# the toolchain's emulator), on the real file system (NODERAWFS) so they read the repository's
# files. Programs labelled threads on the desktop are left out (the page has no threads), as are
# those that start other programs, servers or windows, and the SQLite store's own tests (the web
# build keeps settings in the browser's storage, tested here instead); single cases that need
# threads are filtered out.
set(RP_WEB_TEST_LINK
  -O1 -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
  -sWASM_ASYNC_COMPILATION=0 -sFETCH_SUPPORT_INDEXEDDB=0 -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  "--pre-js=${CMAKE_CURRENT_LIST_DIR}/node_pre.js")

# ringpeg_web_test(name SOURCES ... DEPS ... [SKIP gtest-pattern]): one GoogleTest program as
# name.js; the cases matching SKIP do not run.
function(ringpeg_web_test name)
  cmake_parse_arguments(ARG "" "SKIP" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ringpeg_test_support GTest::gtest GTest::gtest_main ringpeg_warnings)
  # The tests themselves need no optimising; the code under test is built as the site's is.
  target_compile_options(${name} PRIVATE -O0)
  target_link_options(${name} PRIVATE ${RP_WEB_TEST_LINK})
  set_target_properties(${name} PROPERTIES SUFFIX .js LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/node_pre.js)
  set(args)
  if(ARG_SKIP)
    set(args --gtest_filter=-${ARG_SKIP})
  endif()
  add_test(NAME ${name} COMMAND ${name} ${args} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS wasm
    ENVIRONMENT "RINGPEG_SOURCE_DIR=${PROJECT_SOURCE_DIR};RINGPEG_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

ringpeg_web_test(log_test SOURCES engine/core/log_test.cpp DEPS rp_core SKIP Log.LinesFromManyThreads*)
ringpeg_web_test(task_test SOURCES engine/core/task_test.cpp DEPS rp_core)
ringpeg_web_test(scene_test SOURCES engine/core/scene_test.cpp DEPS rp_core)
# FIFOs and devices are the desktop's concern: the page reads only its packaged files.
ringpeg_web_test(file_read_test SOURCES engine/core/file_read_test.cpp DEPS rp_core SKIP FileRead.OnlyRegularFilesAreRead)
ringpeg_web_test(input_test SOURCES engine/input/input_test.cpp DEPS rp_input)
ringpeg_web_test(camera_test SOURCES engine/render/camera_test.cpp DEPS rp_render)
ringpeg_web_test(settings_store_web_test SOURCES engine/prefs/settings_store_web_test.cpp DEPS rp_prefs)
# Likewise for what the asset store skips: the page's file system has no FIFOs.
ringpeg_web_test(asset_store_test SOURCES engine/assets/asset_store_test.cpp DEPS rp_assets SKIP AssetStore.AnAssetThatIsNotARegularFileIsSkippedWithAWarning)
ringpeg_web_test(scene_loader_test SOURCES engine/assets/scene_loader_test.cpp DEPS rp_assets)
ringpeg_web_test(canvas_test SOURCES engine/ui/canvas_test.cpp DEPS rp_ui)
ringpeg_web_test(ui_events_test SOURCES engine/ui/events_test.cpp DEPS rp_ui)
ringpeg_web_test(ui_text_test SOURCES engine/ui/text_test.cpp DEPS rp_ui)
ringpeg_web_test(mesh_test SOURCES engine/mesh/mesh_test.cpp DEPS rp_render)
ringpeg_web_test(mesh_renderer_test SOURCES engine/render/mesh_renderer_test.cpp DEPS rp_render)
ringpeg_web_test(primitives_test SOURCES engine/render/primitives_test.cpp DEPS rp_render)
ringpeg_web_test(physics_world_test SOURCES engine/physics/physics_world_test.cpp DEPS rp_physics rp_support)
ringpeg_web_test(rigid_body_test SOURCES engine/physics/rigid_body_test.cpp DEPS rp_physics rp_support)
ringpeg_web_test(pointer_router_test SOURCES engine/platform/pointer_router_test.cpp DEPS rp_platform)
ringpeg_web_test(frame_pacing_test SOURCES engine/platform/frame_pacing_test.cpp DEPS rp_platform)
ringpeg_web_test(http_client_web_test SOURCES plugins/http/http_client_web_test.cpp DEPS rp_http)
ringpeg_web_test(nrbf_level_test SOURCES formats/nrbf/level_test.cpp DEPS rp_nrbf nlohmann_json::nlohmann_json)
ringpeg_web_test(nrbf_reader_test SOURCES formats/nrbf/reader_test.cpp DEPS rp_nrbf)
ringpeg_web_test(nrbf_level_fast_test SOURCES formats/nrbf/level_fast_test.cpp DEPS rp_nrbf)
ringpeg_web_test(rules_board_test SOURCES game/rules/board_test.cpp DEPS rp_rules)
ringpeg_web_test(rules_solver_test SOURCES game/rules/solver_test.cpp DEPS rp_rules)
# The random boards against breadth-first search run several times slower as wasm.
set_tests_properties(rules_solver_test PROPERTIES TIMEOUT 900)
ringpeg_web_test(rules_solver_seed_test SOURCES game/rules/solver_seed_test.cpp DEPS rp_rules SKIP SolverStop.AFlagRaisedFromAnotherThread*)
ringpeg_web_test(util_prefs_test SOURCES game/progress/util_prefs_test.cpp DEPS rp_game)
# The day's puzzles of the pinned dates and endless levels 1-50, made by the page's own build.
ringpeg_web_test(rules_level_maker_test SOURCES game/rules/level_maker_test.cpp DEPS rp_rules)
ringpeg_web_test(made_progress_test SOURCES game/made/made_progress_test.cpp DEPS rp_game)
ringpeg_web_test(level_job_test SOURCES game/made/level_job_test.cpp DEPS rp_game)
ringpeg_web_test(utility_test SOURCES game/core/utility_test.cpp DEPS rp_game)
ringpeg_web_test(tween_test SOURCES game/motion/tween_test.cpp DEPS rp_game)
ringpeg_web_test(rounded_cube_test SOURCES game/geometry/rounded_cube_test.cpp DEPS rp_game)
ringpeg_web_test(post_hoop_test SOURCES game/core/post_hoop_test.cpp DEPS rp_game)
ringpeg_web_test(move_controller_test SOURCES game/moves/move_controller_test.cpp DEPS rp_game)
ringpeg_web_test(level_flow_test SOURCES game/run/level_flow_test.cpp DEPS rp_game)
ringpeg_web_test(level_catalogue_test SOURCES game/run/level_catalogue_test.cpp DEPS rp_game)
ringpeg_web_test(vibration_test SOURCES game/feedback/vibration_test.cpp DEPS rp_game rp_android_fake)
ringpeg_web_test(gem_rewards_test SOURCES game/progress/gem_rewards_test.cpp DEPS rp_game rp_android_fake)
ringpeg_web_test(registry_test SOURCES game/ui/registry_test.cpp DEPS rp_game)
ringpeg_web_test(framing_test SOURCES game/core/framing_test.cpp DEPS rp_game)
ringpeg_web_test(node_extension_test SOURCES game/motion/node_extension_test.cpp DEPS rp_game)
ringpeg_web_test(animated_test SOURCES game/components/animated_test.cpp DEPS rp_game)
ringpeg_web_test(mask_follow_test SOURCES game/components/mask_follow_test.cpp DEPS rp_game)
ringpeg_web_test(grid_water_test SOURCES game/geometry/grid_water_test.cpp DEPS rp_game)
ringpeg_web_test(sprite_mask_test SOURCES engine/render/sprite_mask_test.cpp DEPS rp_render)
ringpeg_web_test(level_check_test SOURCES game/core/level_check_test.cpp DEPS rp_game)
ringpeg_web_test(completion_gap_test SOURCES game/run/completion_gap_test.cpp DEPS rp_game)
