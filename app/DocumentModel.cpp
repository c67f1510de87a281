#include "app/DocumentModel.h"

#include "app/EmptyDocumentModel.h"

std::unique_ptr<DocumentModel> makeDocumentModel()
{
    // The one place that chooses the document model: the project model, with
    // its projects, files and transport, comes in here.
    return std::make_unique<EmptyDocumentModel>();
}
