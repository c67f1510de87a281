#pragma once

#include <juce_core/juce_core.h>

/** Every key of the settings file, declared once. */
namespace settings_keys
{

inline const juce::Identifier windowWidth{"window_width"};
inline const juce::Identifier windowHeight{"window_height"};
inline const juce::Identifier audioDevice{"audio_device"};
inline const juce::Identifier zoomScrolling{"zoom_scrolling"};
inline const juce::Identifier language{"language"};
inline const juce::Identifier returnOnStop{"return_on_stop"};
inline const juce::Identifier autoSeparate{"auto_separate"};
inline const juce::Identifier autoAlgorithm{"auto_algorithm"};
inline const juce::Identifier recentFiles{"recent_files"};
inline const juce::Identifier lastOpenProjectPath{"last_open_project_path"};
inline const juce::Identifier lastImportFilePath{"last_import_file_path"};
inline const juce::Identifier lastSaveAsPath{"last_save_as_path"};
inline const juce::Identifier lastExportPath{"last_export_path"};
inline const juce::Identifier lastExportFormat{"last_export_format"};
inline const juce::Identifier separationMethod{"separation_method"};
inline const juce::Identifier lastAccessToken{"last_access_token"};
inline const juce::Identifier lastTokenType{"last_token_type"};
inline const juce::Identifier updateCheckAtLaunchApp{"update_check_at_launch_app"};
inline const juce::Identifier tooltipsEnabled{"tooltips_enabled"};

// Usage analytics: whether the user allows it (default true), and the random client id sent with
// every hit, made once. The framework's device identifiers on Linux derive from the home folder's
// path, which different users can share, so they cannot tell users apart.
inline const juce::Identifier usageAnalytics{"usage_analytics"};
inline const juce::Identifier analyticsClientId{"analytics_client_id"};

} // namespace settings_keys
