target_sources(orvik_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/helpers/tools.h ${CMAKE_CURRENT_LIST_DIR}/helpers/tools.cpp
    ${CMAKE_CURRENT_LIST_DIR}/helpers/format.h ${CMAKE_CURRENT_LIST_DIR}/helpers/format.cpp
)
target_sources(orvik_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/helpers/toolsgrid.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/ovcdbtable.h ${CMAKE_CURRENT_LIST_DIR}/platform/ovcdbtable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/helpers/progressForm.h ${CMAKE_CURRENT_LIST_DIR}/helpers/progressForm.cpp
)
