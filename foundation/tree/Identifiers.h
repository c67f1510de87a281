#pragma once

#include <juce_core/juce_core.h>

/** Every node kind and property name of the runtime model tree, declared once.

    Repeated nodes (projects, separations, stem tracks) carry index prefixes in
    front of their kind: use these kinds with KovraValueTree::getChild and
    KovraValueTree::createChild, which add the prefix.
*/
namespace ids
{

// Node kinds
inline const juce::Identifier root{"root"};
inline const juce::Identifier transportPlayer{"transport_player"};
inline const juce::Identifier engine{"engine"};
inline const juce::Identifier project{"project"};
inline const juce::Identifier originalTrack{"original_track"};
inline const juce::Identifier separation{"separation"};
inline const juce::Identifier stemTrack{"stem_track"};

// Root: the open projects and the requests of the views
inline const juce::Identifier crtProject{"crt_project"};
inline const juce::Identifier projects{"projects"};
inline const juce::Identifier projectsToClose{"projects_to_close"};
inline const juce::Identifier pathToOpen{"path_to_open"};

// Transport player
inline const juce::Identifier transportState{"transport_state"};
inline const juce::Identifier loaded{"loaded"};
inline const juce::Identifier volumeMaster{"volume_master"};
inline const juce::Identifier currentTime{"current_time"};
inline const juce::Identifier endTime{"end_time"};
inline const juce::Identifier looping{"looping"};
inline const juce::Identifier selectionBegin{"selection_begin"};
inline const juce::Identifier selectionEnd{"selection_end"};
inline const juce::Identifier timestampBack{"timestamp_back"};
inline const juce::Identifier timestampStop{"timestamp_stop"};

// Separation engine
inline const juce::Identifier projectId{"project_id"}; // also on every project node
inline const juce::Identifier pendingCount{"pending_count"};
inline const juce::Identifier progression{"progression"};
inline const juce::Identifier separationTypeUid{"separation_type_uid"};
inline const juce::Identifier state{"state"};
inline const juce::Identifier working{"working"};
inline const juce::Identifier waiting{"waiting"};

// Project
inline const juce::Identifier projectName{"project_name"};
inline const juce::Identifier selectedSeparation{"selected_separation"};
inline const juce::Identifier availableSeparation{"available_separation"};
inline const juce::Identifier pendingSeparation{"pending_separation"};
inline const juce::Identifier separationToCreate{"separation_to_create"};
inline const juce::Identifier separationToCancel{"separation_to_cancel"};
inline const juce::Identifier separationCreated{"separation_created"};
inline const juce::Identifier statusChanged{"status_changed"};

// Track nodes ("activated" and "file" on both the original track and the stem tracks)
inline const juce::Identifier activated{"activated"};
inline const juce::Identifier file{"file"};
inline const juce::Identifier trackCount{"track_count"};
inline const juce::Identifier type{"type"};
inline const juce::Identifier trackName{"track_name"};
inline const juce::Identifier solo{"solo"};
inline const juce::Identifier mute{"mute"};
inline const juce::Identifier bypass{"bypass"};
inline const juce::Identifier gain{"gain"};
inline const juce::Identifier strength{"strength"};

// Project file elements and attributes of the track nodes ("activated", "type",
// "gain", "solo", "mute", "strength" and "bypass" share the names above)
inline const juce::Identifier projectFileRoot{"kovra_stems"};
inline const juce::Identifier fileVersion{"file_version"};
inline const juce::Identifier kovraVersion{"kovra_version"};
inline const juce::Identifier selectedAlgorithm{"algorithm"}; // the root's attribute, not the element
inline const juce::Identifier sourceElement{"source"};
inline const juce::Identifier algorithmElement{"algorithm"};
inline const juce::Identifier trackElement{"track"};
inline const juce::Identifier fileName{"file_name"};

} // namespace ids
