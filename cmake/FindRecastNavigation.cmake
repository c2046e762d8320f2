# Finds the Recast/Detour navigation libraries, which ship without a CMake package.
# Components: Recast Detour DetourCrowd DetourTileCache DebugUtils.
# Imported targets: RecastNavigation::<Component>.
find_path(RecastNavigation_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation)
foreach(_c Recast Detour DetourCrowd DetourTileCache DebugUtils)
  find_library(RecastNavigation_${_c}_LIBRARY NAMES ${_c})
  if(RecastNavigation_${_c}_LIBRARY AND RecastNavigation_INCLUDE_DIR AND NOT TARGET RecastNavigation::${_c})
    add_library(RecastNavigation::${_c} UNKNOWN IMPORTED)
    set_target_properties(RecastNavigation::${_c} PROPERTIES
      IMPORTED_LOCATION "${RecastNavigation_${_c}_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${RecastNavigation_INCLUDE_DIR}")
  endif()
  if(TARGET RecastNavigation::${_c})
    set(RecastNavigation_${_c}_FOUND TRUE)
  endif()
endforeach()
if(TARGET RecastNavigation::DetourCrowd)
  set_property(TARGET RecastNavigation::DetourCrowd APPEND PROPERTY INTERFACE_LINK_LIBRARIES RecastNavigation::Detour)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(RecastNavigation REQUIRED_VARS RecastNavigation_INCLUDE_DIR
  RecastNavigation_Recast_LIBRARY RecastNavigation_Detour_LIBRARY HANDLE_COMPONENTS)
mark_as_advanced(RecastNavigation_INCLUDE_DIR)
