# Builds a window program's icon into a library, as :/icons/SIZE/apps/ID.png, for
# the windows where the icon theme has none (DesktopIdentity).
function(suite_add_desktop_icon target id)
  set(files)
  foreach(size IN ITEMS 16 22 24 32 48 64 128 256)
    list(APPEND files ${PROJECT_SOURCE_DIR}/desktop/icons/hicolor/${size}x${size}/apps/${id}.png)
  endforeach()
  qt_add_resources(${target} ${target}_desktop_icon
    PREFIX /icons
    BASE ${PROJECT_SOURCE_DIR}/desktop/icons/hicolor
    FILES ${files})
endfunction()
