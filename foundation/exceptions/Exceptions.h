/*
 * Defines the failure classes through one macro, so that a catch clause can select a failure by
 * its class or by a base it shares with others. A class made here is constructed with the same
 * arguments as its base and adds only its type. The macro is removed again at the end, so new
 * classes of this kind have to be declared before that point.
 */
#pragma once

// The whole failure tree in one include. Leaves that only name the layer that
// failed carry no state of their own and are declared together here; leaves
// with fields of their own have their own files.

#include "foundation/exceptions/ExportWriterCreation.h"
#include "foundation/exceptions/FileSystem.h"
#include "foundation/exceptions/KovraException.h"
#include "foundation/exceptions/KovraValueTreeException.h"
#include "foundation/exceptions/SeparationModelCreation.h"
#include "foundation/exceptions/SeparationThreadUploadFailed.h"

// The inherited constructors pass down through several levels: XmlMissingNode takes those of
// XmlError, which took them from KovraException. The expansion ends in its own semicolon, so a use
// needs none.
#define KOVRA_DECLARE_EXCEPTION(Name, Base)                                                                  \
    class Name : public Base                                                                                 \
    {                                                                                                        \
        using BaseType = Base;                                                                               \
                                                                                                             \
    public:                                                                                                  \
        using BaseType::BaseType;                                                                            \
    };

namespace exception
{

// A base has to stand above the classes derived from it, as XmlError does above XmlMissingNode. A
// handler for XmlError also catches XmlMissingNode and XmlMissingAttribute, so a handler for one
// of those must come before it in the same try block.
KOVRA_DECLARE_EXCEPTION (LogInFail, KovraException)
KOVRA_DECLARE_EXCEPTION (XmlError, KovraException)
KOVRA_DECLARE_EXCEPTION (XmlMissingNode, XmlError)
KOVRA_DECLARE_EXCEPTION (XmlMissingAttribute, XmlError)
KOVRA_DECLARE_EXCEPTION (ProjectModel, KovraException)
KOVRA_DECLARE_EXCEPTION (ProjectModelCreation, ProjectModel)
KOVRA_DECLARE_EXCEPTION (ProjectModelSave, ProjectModel)
KOVRA_DECLARE_EXCEPTION (ProjectModelSeparationRequest, ProjectModel)
KOVRA_DECLARE_EXCEPTION (ProjectModelSelection, ProjectModel)
KOVRA_DECLARE_EXCEPTION (AudioModel, KovraException)
KOVRA_DECLARE_EXCEPTION (AudioFileTooLong, AudioModel)
KOVRA_DECLARE_EXCEPTION (Engine, KovraException)
KOVRA_DECLARE_EXCEPTION (EngineInvalidType, Engine)
KOVRA_DECLARE_EXCEPTION (SeparationThreadProcessingFailed, SeparationThread)
KOVRA_DECLARE_EXCEPTION (SeparationThreadDownloadFailed, SeparationThread)
KOVRA_DECLARE_EXCEPTION (ServerError, KovraException)
KOVRA_DECLARE_EXCEPTION (StrengthProcessingError, KovraException)
KOVRA_DECLARE_EXCEPTION (ExportMP3Codec, KovraException)
KOVRA_DECLARE_EXCEPTION (ExportNistemCall, KovraException)
KOVRA_DECLARE_EXCEPTION (ExportNistemAppMissing, KovraException)
KOVRA_DECLARE_EXCEPTION (ExportFileError, KovraException)
KOVRA_DECLARE_EXCEPTION (RecentFileError, KovraException)
KOVRA_DECLARE_EXCEPTION (LanguageChangeError, KovraException)
KOVRA_DECLARE_EXCEPTION (AudioManagerDialogError, KovraException)
KOVRA_DECLARE_EXCEPTION (ExportDialogError, KovraException)
KOVRA_DECLARE_EXCEPTION (UpdaterDialogError, KovraException)
KOVRA_DECLARE_EXCEPTION (StatusDialogError, KovraException)

} // namespace exception

#undef KOVRA_DECLARE_EXCEPTION
