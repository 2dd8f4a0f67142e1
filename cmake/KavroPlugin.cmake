# The instrument as a stand-alone application and a VST3 plug-in. The plug-in's
# shared code is only JUCE's wrapper glue: everything else comes from the same
# folder libraries the tests and benchmarks link.

juce_add_plugin(KAVRO
  PRODUCT_NAME "KAVRO"
  COMPANY_NAME "KAVRO"
  BUNDLE_ID "org.kavro.instrument"
  PLUGIN_MANUFACTURER_CODE Kavr
  PLUGIN_CODE Kvro
  FORMATS Standalone VST3
  IS_SYNTH TRUE
  NEEDS_MIDI_INPUT TRUE
  NEEDS_MIDI_OUTPUT TRUE
  IS_MIDI_EFFECT FALSE
  EDITOR_WANTS_KEYBOARD_FOCUS TRUE
  COPY_PLUGIN_AFTER_BUILD FALSE
  VST3_CATEGORIES Instrument Synth
  MICROPHONE_PERMISSION_ENABLED TRUE)

set(kavro_entry "${CMAKE_BINARY_DIR}/generated/KavroPluginEntry.cpp")
file(WRITE "${kavro_entry}.in" "// The processor and its editor live in the folder libraries.\n")
configure_file("${kavro_entry}.in" "${kavro_entry}" COPYONLY)
target_sources(KAVRO PRIVATE "${kavro_entry}")

target_link_libraries(KAVRO PRIVATE kavro_window kavro_processor kavro_juce)

# The stand-alone application alone can tell the processor about its audio device.
target_sources(KAVRO_Standalone PRIVATE "${PROJECT_SOURCE_DIR}/processor/standalone/StandaloneDevice.cpp")

# The stand-alone application is our own: it installs the MIDI host around JUCE's window.
target_sources(KAVRO_Standalone PRIVATE "${PROJECT_SOURCE_DIR}/processor/standalone/StandaloneApp.cpp")
target_compile_definitions(KAVRO_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
