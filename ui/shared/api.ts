// Store-service calls of the shared fields: the upload every picture field
// and the remark photos use.
import { upload } from '@/core/http/client';

export const uploadImage = (file: File) => upload(file);
