package com.norvel.luc.communication;

public class OServerException extends Exception {
    public OServerException(String message) {
        super(message);
    }
}
