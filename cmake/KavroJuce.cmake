# JUCE is compiled exactly once, into kavro_juce. Every folder library links
# kavro_juce and never a juce:: module target itself; otherwise the modules would
# be compiled a second time and the linker would mix two copies without a word.

add_library(kavro_juce STATIC)

target_link_libraries(kavro_juce
  PRIVATE
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_opengl
    juce::juce_audio_basics
    juce::juce_audio_devices
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_dsp
  PUBLIC
    juce::juce_recommended_config_flags
    juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    PkgConfig::CODECS)

target_compile_definitions(kavro_juce
  PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_JACK=1
    JUCE_JACK_CLIENT_NAME="KAVRO"
    JUCE_ALSA=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=0
  INTERFACE
    $<TARGET_PROPERTY:kavro_juce,COMPILE_DEFINITIONS>)

target_include_directories(kavro_juce
  INTERFACE $<TARGET_PROPERTY:kavro_juce,INCLUDE_DIRECTORIES>)

# JUCE's own sources print many harmless warnings under GCC 12; keep them quiet so
# our own warnings stand out.
target_compile_options(kavro_juce PRIVATE -w)
