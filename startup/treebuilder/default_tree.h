// The default tree of search spaces: folders 102 (the root) and 203 to 207,
// search services 1004 to 1031, each configured from its identifier.
//
// Local services are enabled by their agent's "Enable" value under the
// product root's Agents key (0 when absent). Web and news services take
// their search host from our own settings, ROOT\ScopeTree\Hosts, one string
// value per service identifier ("1005" ...; "name:port" for a port other
// than 80), empty when not set; the two
// sports services take their display names from ROOT\ScopeTree "Sports1" and
// "Sports2".
#pragma once

#include "applib/AFolderTree.h"

namespace scopetree {

inline constexpr char kSettingsKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\ScopeTree";

// Fills an empty tree named "Search Space" (102) and selects service 1005.
void BuildDefaultTree(AFolderTree& tree);

// Builds, saves under "TIVScopeTree" and loads back as a check; 0 on
// success, 1 when saving or the check failed.
int Run();

}  // namespace scopetree
