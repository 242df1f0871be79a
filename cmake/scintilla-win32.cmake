# Scintilla's own Windows platform layer (scintilla/win32) for the cross-build: the control's
# "Scintilla" window class, registered by Scintilla_RegisterClasses, linked statically into the
# programs that host it. kavrel.dll never links it: the IDE brings its own control.
# kavrel_scintilla_add_win32(TARGET SCINTILLA_DIR) adds the platform to the core library TARGET;
# SCINTILLA_DIR is the unpacked scintilla/ folder.
function(kavrel_scintilla_add_win32 target scintilla_dir)
  # ScintillaDLL.cxx is left out: its DllMain registers the class in Scintilla.dll only.
  target_sources(${target} PRIVATE
    "${scintilla_dir}/win32/HanjaDic.cxx"
    "${scintilla_dir}/win32/PlatWin.cxx"
    "${scintilla_dir}/win32/ScintillaWin.cxx")
  target_include_directories(${target} PRIVATE "${scintilla_dir}/win32")
  # What the control's own makefile links it with.
  target_link_libraries(${target} PUBLIC gdi32 user32 imm32 ole32 uuid oleaut32 msimg32)
endfunction()
