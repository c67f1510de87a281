/*
 * Decides which concrete document model the factory function creates; the caller owns it.
 */
#include "app/DocumentModel.h"

#include "app/ControllerDocumentModel.h"

std::unique_ptr<DocumentModel> makeDocumentModel()
{
    return std::make_unique<ControllerDocumentModel>();
}
