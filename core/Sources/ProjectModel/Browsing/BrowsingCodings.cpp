// The hashing and coding of the browsing values, instantiated here once for
// every unit that includes their headers (they declare them extern).
#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/ProjectFilterQuery.h"
#include "ProjectModel/Browsing/SidebarItemID.h"

namespace pelora {

// Each line here has to match an extern declaration in a header. Units that include the header
// leave the instantiation to this one, so a missing line shows up as an unresolved symbol when
// linking.
template void Hasher::combine<CaptureDatePeriod>(const CaptureDatePeriod&);
template void Hasher::combine<SidebarItemID>(const SidebarItemID&);
template void encodeValue<CaptureDatePeriod>(Encoder&, const CaptureDatePeriod&);
template CaptureDatePeriod decodeValue<CaptureDatePeriod>(const Decoder&);
template void encodeValue<SidebarItemID>(Encoder&, const SidebarItemID&);
template SidebarItemID decodeValue<SidebarItemID>(const Decoder&);

template void Hasher::combine<RatingFilter>(const RatingFilter&);
template void encodeValue<RatingFilter>(Encoder&, const RatingFilter&);
template RatingFilter decodeValue<RatingFilter>(const Decoder&);
// Only the hashing of this type is instantiated here, without coding of its own, unlike the rating
// filter and the navigation configuration around it.
template void Hasher::combine<WorkingSetFilter>(const WorkingSetFilter&);
template void Hasher::combine<NavConfig>(const NavConfig&);
template void encodeValue<NavConfig>(Encoder&, const NavConfig&);
template NavConfig decodeValue<NavConfig>(const Decoder&);
template void dumpInto<NavConfig>(std::string&, const NavConfig&);
template void diffInto<NavConfig>(DiffLines&, const std::string&, const NavConfig&, const NavConfig&);
template bool detail::sameValue<NavConfig>(const NavConfig&, const NavConfig&);
// The erased forms take untyped pointers, so the compiler cannot check that a caller passes a
// `NavConfig`.
template void detail::dumpErased<NavConfig>(std::string&, const void*);
template void detail::diffErased<NavConfig>(DiffLines&, const std::string&, std::string_view, const void*, const void*);

// Hashing alone again; the query has no encoder or decoder instantiated here.
template void Hasher::combine<ProjectFilterQuery>(const ProjectFilterQuery&);

}  // namespace pelora
