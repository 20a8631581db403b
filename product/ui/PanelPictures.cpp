// Compiled into each binary that draws the panel (CMake's KT40PanelPictures),
// so that only those embed its pictures.

#include "PanelArtwork.h"

#include <ArtworkData.h>
#include <PanelPictureAliases.h>

namespace
{
const bool registered = []
{
    PanelArtwork::Embedded embedded;
    embedded.names = ArtworkData::namedResourceList;
    embedded.numNames = ArtworkData::namedResourceListSize;
    embedded.getNamedResource = ArtworkData::getNamedResource;
    embedded.aliases = PanelPictureAliases::list;
    embedded.numAliases = PanelPictureAliases::count;
    PanelArtwork::registerEmbedded (embedded);
    return true;
}();
} // namespace
